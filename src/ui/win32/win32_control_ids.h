// The identifiers that the Win32 backend gives a form's controls and menu
// entries: the row's index in its table plus a base. The end-to-end tests use
// the same rule to find a control with GetDlgItem or to post a menu command.
#pragma once

#include <string_view>

#include "ui/form_table.h"

namespace quellmark {

inline constexpr int kFirstControlId = 100;
inline constexpr int kFirstMenuId = 1000;

// -1 when the table has no such row.
constexpr int ControlIdOf(const FormTable& form, std::string_view controlName) {
    for (std::size_t i = 0; i < form.controls.size(); ++i) {
        if (form.controls[i].name == controlName) return kFirstControlId + static_cast<int>(i);
    }
    return -1;
}

constexpr int MenuIdOf(const FormTable& form, std::string_view entryName) {
    for (std::size_t i = 0; i < form.menu.size(); ++i) {
        if (form.menu[i].name == entryName) return kFirstMenuId + static_cast<int>(i);
    }
    return -1;
}

}  // namespace quellmark
