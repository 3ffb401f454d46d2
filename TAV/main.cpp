/*
 * Passes the command line on and returns the result as exit status.
 */
#include "TAV/shell/TavimoApp.h"

int main(int argc, char** argv)
{
    return tav::TavimoApp::main(argc, argv);
}
