// Returns a fixed number under an unmangled name for symbol lookup.
extern "C" int kestrov_test_answer() {
    return 42;
}
