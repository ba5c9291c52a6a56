// Crowdkeep: command line, then the application loop.
#include <cstdio>

#include "app/application.h"

int main(int argc, char** argv) { return crowdkeep::RunApplication(argc, argv); }
