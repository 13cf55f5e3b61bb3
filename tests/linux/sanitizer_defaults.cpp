// The sanitizers' options of the linux-sanitize build, built into the
// programs that draw with FLTK. A copy of Quellmark with a file capability
// runs in secure mode, where the sanitizers read no environment, so the
// options cannot come from there alone.
extern "C" {

const char* __asan_default_options() {
    return "detect_leaks=1:abort_on_error=1:strict_string_checks=1";
}

const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

// What the font libraries keep for the whole run and never free, held by
// FLTK's font descriptors and fontconfig's configuration: no leak of the
// program's. Their frames lack frame pointers, so LeakSanitizer's stacks end
// inside the library, which is named by its file.
const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

}  // extern "C"
