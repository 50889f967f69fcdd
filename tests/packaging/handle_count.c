/* Prints how many handles the Windows process with the given id holds (for the long-use
   check under Wine): handle_count.exe PID */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

int main (int argc, char** argv)
{
    HANDLE process;
    DWORD count = 0;

    if (argc != 2)
        return 2;

    process = OpenProcess (PROCESS_QUERY_INFORMATION, FALSE, (DWORD) strtoul (argv[1], NULL, 10));

    if (process == NULL || ! GetProcessHandleCount (process, &count))
        return 1;

    printf ("%lu\n", (unsigned long) count);
    CloseHandle (process);
    return 0;
}
