// A launcher release that cannot start: it ends at once with a failure code, before any
// window. The self-update test publishes it as the new VyrPatcher.exe.
int main() { return 3; }
