// A shared library without the module export.
extern "C" __attribute__((visibility("default"))) int not_a_factory() { return 42; }
