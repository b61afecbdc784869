#include "app/Application.h"

int main(int argc, char *argv[])
{
    VornApplication app(argc, argv);
    return 0;
}
