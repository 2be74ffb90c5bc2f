#!/bin/sh
# Starts Melodarc for a BBS that runs a script with the node number as $1: the door runs
# in this script's directory, with that node's configuration file. exec, so that the
# signals the BBS sends reach the door itself.
cd "$(dirname "$0")" || exit 1
exec ./melodarc "node$1.cfg" /FD "*100"
