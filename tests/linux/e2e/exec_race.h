// The bytes of the exec race test. The set-user-id stand-in holds its secret
// at a fixed address of its image; the user's process that becomes the
// stand-in holds its own bytes at the same address before, so that an opener
// can tell which image a descriptor reaches; and the opener writes its mark
// there through every descriptor it gets.
#pragma once

namespace quellmark::linuxtest {

constexpr char kStandInSecret[16] = "STAND-IN SECRET";
constexpr char kUserImageBytes[16] = "THE USER'S OWN!";
constexpr char kOpenerMark[16] = "OPENER WROTE IT";

}  // namespace quellmark::linuxtest
