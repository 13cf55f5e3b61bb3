// The program's icon (quellmark.ico) as the Linux program draws it: every
// size of it, as pixels made from the icon at build time.
#pragma once

#include <span>

#include "ui/fltk/fltk_look.h"

namespace quellmark {

std::span<const IconImage> ProgramIcon();

}  // namespace quellmark
