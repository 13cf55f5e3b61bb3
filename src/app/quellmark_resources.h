// Resource identifiers shared by quellmark.rc and the program.
#pragma once

#define QUELLMARK_ICON 1
