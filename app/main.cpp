// The editor's entry point.
#include "app/app.h"

int main(int argc, char **argv)
{
    return RunEditor(argc, argv);
}
