// Quillon.exe entry point: the class library runs the application object.
#include <windows.h>

#include "Quillon/wizard/QuillonApp.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    return AfxWinMain(theApp, instance);
}
