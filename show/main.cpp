// ru99's entry point.
int main() { return 0; }
