/*
 * Checks that telnet commands are stripped from a byte stream while data is kept, and that 255
 * bytes are doubled by the escaping. FilterTelnet carries its parsing state in the Link, so the
 * Filter helper feeds a list of chunks through one Link and joins the results. A sequence cut
 * between chunks must come out as if it had arrived whole.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/link.h"

namespace callerlink {
namespace {

std::string Filter(const std::vector<std::string>& chunks) {
  Link link;
  link.Telnet = true;
  std::string out;
  for (const auto& chunk : chunks) out += FilterTelnet(link, chunk);
  return out;
}

TEST(FilterTelnet, RemovesCommandsKeepsDataAcrossReads) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::string want;
  };
  // Literals are split so that a hex escape does not swallow the next letter: "\xffb" would be one
  // escape. The s suffix keeps NUL bytes, at which a plain literal would end.
  const std::vector<Case> cases = {
      {"plain text", {"hello"}, "hello"},
      {"IAC IAC is one 255",
       {"a\xff\xff"
        "b"},
       "a\xff"
       "b"},
      {"WILL, DO, DONT, WONT",
       {"\xff\xfb\x01"
        "a\xff\xfd\x18"
        "b\xff\xfe\x03\xff\xfc\x22"
        "c"},
       "abc"},
      {"window size report",
       {"\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"
        "x"s},
       "x"},
      {"255 escaped inside SB",
       {"\xff\xfa\x18\xff\xff\x01\xff\xf0"
        "y"},
       "y"},
      {"NOP, GA, AYT",
       {"\xff\xf1"
        "a\xff\xf9"
        "b\xff\xf6"},
       "ab"},
      {"CR NUL and CR LF are CR", {"a\r\0b\r\nc"s}, "a\rb\rc"},
      {"only the first LF after CR goes", {"\r\n\n\r\r\n"}, "\r\n\r\r"},
      {"a lone LF or NUL stays", {"\n\0"s}, "\n\0"s},
      {"command split after IAC", {"\xff", "\xfb", "\x01hi"}, "hi"},
      {"SB split in three", {"\xff\xfa\x1f\x00"s, "\x50\x00\x18\xff"s, "\xf0ok"}, "ok"},
      {"IAC IAC split", {"\xff", "\xff"}, "\xff"},
      {"CR LF split", {"\r", "\n", "z"}, "\rz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Filter(c.chunks), c.want);
  }
}

TEST(FilterTelnet, UnendedSubnegotiationDoesNotSwallowTheCaller) {
  // No IAC SE closes this body, so the filter has to stop discarding at some point; the test
  // leaves the exact limit open.
  const std::string body(4000, 'q');
  const std::string out = Filter({"\xff\xfa\x18", body, "typed"});
  EXPECT_LT(out.size(), body.size());
  EXPECT_TRUE(out.ends_with("typed"));
}

TEST(EscapeTelnet, DoublesEveryIac) {
  EXPECT_EQ(EscapeTelnet(""), "");
  EXPECT_EQ(EscapeTelnet("plain"), "plain");
  EXPECT_EQ(EscapeTelnet("a\xff"
                         "b\xff\xff"),
            "a\xff\xff"
            "b\xff\xff\xff\xff");
}

}  // namespace
}  // namespace callerlink
