// Quellmark's windows as tables: the main window (Form1), About (Form2),
// Help (Form3), and the Load Snapshot (Form4) and Save Snapshot (Form5)
// dialogs.
#pragma once

#include "ui/form_table.h"

namespace quellmark {

inline constexpr std::string_view kProgramTitle = "Quellmark V1.03b";

// "MS Sans Serif" 8.25 pt is every window's own font; the bold ones are asked
// for row by row.
inline constexpr FontStyle kFormFont{"MS Sans Serif", 8.25, false};
inline constexpr FontStyle kBold825{"MS Sans Serif", 8.25, true};
inline constexpr FontStyle kBold135{"MS Sans Serif", 13.5, true};

const FormTable& MainForm();
const FormTable& AboutForm();
const FormTable& HelpForm();
const FormTable& LoadSnapshotForm();
const FormTable& SaveSnapshotForm();

// The snapshot dialogs' name box, and the text with which the Save dialog's
// starts: the bare extension, which "OK" refuses as a name.
inline constexpr std::string_view kFileNameBox = "Text1";
inline constexpr std::string_view kSnapshotExtension = ".snp";

// The table of `form`.
const FormTable* FindFormTable(FormId form);

}  // namespace quellmark
