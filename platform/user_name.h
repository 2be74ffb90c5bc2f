// Who the door runs as, for the advice that names the user who may not write a file.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// The name /etc/passwd gives user id uid (lines of name:password:uid:...), or empty.
std::string UserNameIn(std::string_view passwd, unsigned uid);

// The effective user's name from /etc/passwd, else "uid N". The door is linked
// statically, and the C library's user database would load its lookup modules at run time.
std::string EffectiveUserName();

}  // namespace platform
