// An empty C++ program, built as the program is: the heap use that every such program starts with.
int main() { return 0; }
