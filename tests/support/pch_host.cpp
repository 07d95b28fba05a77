// The program the test areas' precompiled header is made for; it does nothing.
int main() { return 0; }
