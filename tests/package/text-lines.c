// Counts the lines of text an X window shows: runs of pixel rows that hold dark pixels (ink on a
// light ground). Prints the count.
//   ostrane-package-text-lines WINDOW_ID
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>

// The number of bits to shift a channel mask right by, and its width.
static void mask_shape(unsigned long mask, int *shift, int *bits) {
  *shift = 0;
  *bits = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++*shift;
  }
  while (mask & 1) {
    mask >>= 1;
    ++*bits;
  }
}

static int channel(unsigned long pixel, int shift, int bits) {
  const unsigned long v = (pixel >> shift) & ((1ul << bits) - 1);
  return (int)(v * 255 / ((1ul << bits) - 1));
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: ostrane-package-text-lines WINDOW_ID\n");
    return 2;
  }
  Display *display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "ostrane-package-text-lines: no display\n");
    return 1;
  }
  const Window window = (Window)strtoul(argv[1], NULL, 0);
  XWindowAttributes attrs;
  if (!XGetWindowAttributes(display, window, &attrs) || attrs.map_state != IsViewable) {
    fprintf(stderr, "ostrane-package-text-lines: window %s is not shown\n", argv[1]);
    return 1;
  }
  XImage *image = XGetImage(display, window, 0, 0, (unsigned)attrs.width, (unsigned)attrs.height, AllPlanes, ZPixmap);
  if (image == NULL || attrs.visual->class != TrueColor) {
    fprintf(stderr, "ostrane-package-text-lines: the window's pixels cannot be read\n");
    return 1;
  }
  int rs, rb, gs, gb, bs, bb;
  mask_shape(attrs.visual->red_mask, &rs, &rb);
  mask_shape(attrs.visual->green_mask, &gs, &gb);
  mask_shape(attrs.visual->blue_mask, &bs, &bb);
  int lines = 0, inked_before = 0;
  for (int y = 0; y < attrs.height; ++y) {
    int dark = 0;
    for (int x = 0; x < attrs.width && dark < 3; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      const int luma = (299 * channel(p, rs, rb) + 587 * channel(p, gs, gb) + 114 * channel(p, bs, bb)) / 1000;
      if (luma < 100) ++dark;
    }
    const int inked = dark >= 3;
    if (inked && !inked_before) ++lines;
    inked_before = inked;
  }
  printf("%d\n", lines);
  XDestroyImage(image);
  XCloseDisplay(display);
  return 0;
}
