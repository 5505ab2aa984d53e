/* The command line of an example, which takes at most one flag.
 *
 * --help prints the usage on standard output, and any argument that the program does not know prints it on
 * standard error, as command-line programs do. */
#ifndef VYRDAX_EXAMPLES_OPTIONS_H
#define VYRDAX_EXAMPLES_OPTIONS_H

#include <stdio.h>
#include <string.h>

/* Sets *flag_set when the arguments hold `flag`, which may be NULL for a program that takes none. Returns -1
 * when the program goes on, else the status to exit with: 0 after --help, 2 after an unknown argument. */
static int read_options(int argc, char** argv, const char* usage, const char* flag, int* flag_set) {
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--help") == 0) {
            fputs(usage, stdout);
            return 0;
        }
        if (flag == NULL || strcmp(argv[i], flag) != 0) {
            fprintf(stderr, "%s: unknown option %s\n%s", argv[0], argv[i], usage);
            return 2;
        }
        *flag_set = 1;
    }
    return -1;
}

#endif
