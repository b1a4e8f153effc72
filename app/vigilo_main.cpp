/*
 * Prints the application name and exits with status 0.
 */
#include <cstdio>

int main()
{
    std::puts("Vigilo");
    return 0;
}
