#include <stdio.h>

int main(void)
{
    puts("stub program started");
    return 0;
}
