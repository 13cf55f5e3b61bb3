// Quellmark's windows as tables: the main window (Form1), About (Form2) and
// Help (Form3).
#pragma once

#include "ui/form_table.h"

namespace quellmark {

inline constexpr std::string_view kProgramTitle = "Quellmark V1.03b";

// "MS Sans Serif" 8.25 pt is every window's own font; the bold ones are asked
// for row by row.
inline constexpr FontSpec kFormFont{"MS Sans Serif", 8.25, false};
inline constexpr FontSpec kBold825{"MS Sans Serif", 8.25, true};
inline constexpr FontSpec kBold135{"MS Sans Serif", 13.5, true};

const FormTable& MainForm();
const FormTable& AboutForm();
const FormTable& HelpForm();

// The table of `form`; null for a window that has none yet.
const FormTable* FindFormTable(FormId form);

}  // namespace quellmark
