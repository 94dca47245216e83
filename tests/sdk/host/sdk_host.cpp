// Built against the installed SDK only: a canvas made, filled and read back through the import library.
#include <stdio.h>

#include "kalvex2/canvas.h"

int main()
{
    cCanvas* prototype = 0;
    cCanvas canvas;
    COLORREF pixel = 0;
    bool ok = GetPrototype(&prototype, 24, 0, 0) == 1 && canvas.CreateLike(8, 8, prototype) == 1 &&
              canvas.FillRect(0, 0, 8, 8, RGB(10, 20, 30)) == 1 && canvas.GetPixel(7, 7, &pixel) &&
              pixel == RGB(10, 20, 30);
    printf("sdk host: %s\n", ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
