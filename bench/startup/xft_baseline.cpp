// The yardstick for rowmark's start-up: a bare Xlib+Xft program that opens the same window and draws
// the same first frame with XRender fills and one Xft text run, then idles until closed or killed.
// It keeps to what any small Xft program would do: no toolkit, no caching, nothing done lazily. A
// click on a data row moves the focus there and toggles the row's highlight, as rowmark's does.

#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kLeft = 391;
constexpr int kTop = 216;
constexpr int kWidth = 521;
constexpr int kHeight = 343;

// The grid's outer box and its client area inside the 2-px edge.
constexpr int kGridX = 56;
constexpr int kGridY = 32;
constexpr int kGridWidth = 422;
constexpr int kGridHeight = 202;
constexpr int kEdge = 2;
constexpr int kBarWidth = 17;
constexpr int kClientX = kGridX + kEdge;
constexpr int kClientY = kGridY + kEdge;
constexpr int kClientWidth = kGridWidth - 2 * kEdge - kBarWidth;  // 401
constexpr int kClientHeight = kGridHeight - 2 * kEdge;            // 198
constexpr int kColWidth = 100;
constexpr int kRowHeight = 22;
constexpr int kRowCount = 20;
constexpr int kColCount = 5;

XRenderColor Rgb(int r, int g, int b) {
  auto wide = [](int v) { return static_cast<unsigned short>(v * 257); };
  return XRenderColor{wide(r), wide(g), wide(b), 0xffff};
}

class Frame {
 public:
  Frame(Display* display, Picture picture) : display_(display), picture_(picture) {}

  // A fill clipped to the grid's client area, in client coordinates.
  void ClientFill(const XRenderColor& color, int x, int y, int w, int h) {
    int right = x + w < kClientWidth ? x + w : kClientWidth;
    int bottom = y + h < kClientHeight ? y + h : kClientHeight;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (right <= x || bottom <= y) return;
    Fill(color, kClientX + x, kClientY + y, right - x, bottom - y);
  }

  void Fill(const XRenderColor& color, int x, int y, int w, int h) {
    XRenderFillRectangle(display_, PictOpSrc, picture_, &color, x, y, static_cast<unsigned>(w),
                         static_cast<unsigned>(h));
  }

  void Dots(const XRenderColor& color, const std::vector<XRectangle>& dots) {
    XRenderFillRectangles(display_, PictOpSrc, picture_, &color, dots.data(), static_cast<int>(dots.size()));
  }

 private:
  Display* display_;
  Picture picture_;
};

void DrawGridEdge(Frame& f) {
  const int x0 = kGridX, y0 = kGridY, x1 = kGridX + kGridWidth - 1, y1 = kGridY + kGridHeight - 1;
  f.Fill(Rgb(160, 160, 160), x0, y0, kGridWidth - 1, 1);
  f.Fill(Rgb(160, 160, 160), x0, y0, 1, kGridHeight - 1);
  f.Fill(Rgb(255, 255, 255), x0, y1, kGridWidth, 1);
  f.Fill(Rgb(255, 255, 255), x1, y0, 1, kGridHeight);
  f.Fill(Rgb(105, 105, 105), x0 + 1, y0 + 1, kGridWidth - 3, 1);
  f.Fill(Rgb(105, 105, 105), x0 + 1, y0 + 1, 1, kGridHeight - 3);
  f.Fill(Rgb(227, 227, 227), x0 + 1, y1 - 1, kGridWidth - 2, 1);
  f.Fill(Rgb(227, 227, 227), x1 - 1, y0 + 1, 1, kGridHeight - 2);
}

const XRenderColor kWhite = Rgb(255, 255, 255), kSilver = Rgb(192, 192, 192), kHighlight = Rgb(0, 120, 215);

void DrawHeader(Frame& f) {
  const XRenderColor face = Rgb(240, 240, 240), dark = Rgb(105, 105, 105);
  for (int c = 0; c < kColCount; ++c) {
    int x = c * kColWidth;
    f.ClientFill(face, x, 0, kColWidth, kRowHeight);
    f.ClientFill(kWhite, x, 0, kColWidth, 1);
    f.ClientFill(kWhite, x, 0, 1, kRowHeight);
    f.ClientFill(dark, x, kRowHeight - 1, kColWidth, 1);
    f.ClientFill(dark, x + kColWidth - 1, 0, 1, kRowHeight);
  }
}

// A data row's cells and grid lines, white or, when marked, the highlight.
void DrawRowCells(Frame& f, int row, bool marked) {
  int y = row * kRowHeight;
  f.ClientFill(marked ? kHighlight : kWhite, 0, y, kClientWidth, kRowHeight);
  f.ClientFill(kSilver, 0, y + kRowHeight - 1, kClientWidth, 1);
  for (int c = 0; c < kColCount; ++c) f.ClientFill(kSilver, c * kColWidth + kColWidth - 1, y, 1, kRowHeight);
}

// The dotted rectangle around a row: every second pixel from the corner, the right edge beyond the
// client area.
void DrawFocusDots(Frame& f, int row) {
  const int top = row * kRowHeight, bottom = top + kRowHeight - 2, right = kColCount * kColWidth - 2;
  std::vector<XRectangle> dots;
  auto dot = [&](int x, int y) {
    if (x < kClientWidth && y < kClientHeight) {
      dots.push_back(XRectangle{static_cast<short>(kClientX + x), static_cast<short>(kClientY + y), 1, 1});
    }
  };
  for (int x = 0; x <= right; x += 2) {
    dot(x, top);
    dot(x, bottom);
  }
  for (int y = top + 2; y < bottom; y += 2) {
    dot(0, y);
    dot(right, y);
  }
  f.Dots(Rgb(255, 0, 0), dots);
}

void DrawArrow(Frame& f, int x, int y, bool up) {
  // A 9-px-wide solid triangle, five rows high, centred in the 17x17 button.
  for (int i = 0; i < 5; ++i) {
    int row = up ? i : 4 - i;
    f.Fill(Rgb(96, 96, 96), x + 8 - i, y + 6 + row, 2 * i + 1, 1);
  }
}

void DrawScrollBar(Frame& f) {
  const int x = kClientX + kClientWidth, y = kClientY;
  f.Fill(Rgb(240, 240, 240), x, y, kBarWidth, kClientHeight);
  const int track = kClientHeight - 2 * kBarWidth;
  int thumb = track * kClientHeight / (kRowCount * kRowHeight);
  if (thumb < 8) thumb = 8;
  f.Fill(Rgb(205, 205, 205), x, y + kBarWidth, kBarWidth, thumb);
  DrawArrow(f, x, y, true);
  DrawArrow(f, x, y + kClientHeight - kBarWidth, false);
}

void DrawText(XftDraw* draw, XftFont* font, bool marked) {
  XftColor color{};
  color.color = marked ? kWhite : Rgb(0, 0, 0);
  // Flush left in cell (1, 1), centred in the row by ascent + descent.
  const int cellX = kClientX + kColWidth, cellY = kClientY + kRowHeight;
  const int baseline = cellY + (kRowHeight - (font->ascent + font->descent)) / 2 + font->ascent;
  XRectangle clip{static_cast<short>(cellX), static_cast<short>(cellY), kColWidth - 1, kRowHeight - 1};
  XftDrawSetClipRectangles(draw, 0, 0, &clip, 1);
  XftDrawString8(draw, &color, font, cellX, baseline, reinterpret_cast<const FcChar8*>("ABC"), 3);
  XftDrawSetClip(draw, nullptr);
}

// What a click changes: the focus moves to the pressed row, whose mark toggles.
struct Rows {
  int current = 1;
  bool marked[kRowCount] = {};
};

void DrawRow(Frame& f, XftDraw* draw, XftFont* font, const Rows& rows, int row) {
  DrawRowCells(f, row, rows.marked[row]);
  if (row == 1) DrawText(draw, font, rows.marked[row]);
  if (row == rows.current) DrawFocusDots(f, row);
}

void DrawFrame(Display* display, XftDraw* draw, XftFont* font, const Rows& rows) {
  Frame f(display, XftDrawPicture(draw));
  f.Fill(Rgb(240, 240, 240), 0, 0, kWidth, kHeight);
  DrawGridEdge(f);
  DrawHeader(f);
  for (int r = 1; r * kRowHeight < kClientHeight; ++r) DrawRow(f, draw, font, rows, r);
  DrawScrollBar(f);
}

// A press on a data row: both rows drawn again off screen and copied to the window in one request.
void Click(Display* display, XftDraw* draw, XftFont* font, Pixmap pixmap, Window window, GC gc, Rows& rows,
           int y) {
  const int row = (y - kClientY) / kRowHeight;
  if (y < kClientY || row < 1 || row * kRowHeight >= kClientHeight) return;
  const int previous = rows.current;
  rows.current = row;
  rows.marked[row] = !rows.marked[row];
  Frame f(display, XftDrawPicture(draw));
  DrawRow(f, draw, font, rows, previous);
  DrawRow(f, draw, font, rows, row);
  const int top = std::min(previous, row) * kRowHeight;
  const int bottom = std::min((std::max(previous, row) + 1) * kRowHeight, kClientHeight);
  XCopyArea(display, pixmap, window, gc, kClientX, kClientY + top, kClientWidth,
            static_cast<unsigned>(bottom - top), kClientX, kClientY + top);
  XFlush(display);
}

void SetWindowProperties(Display* display, Window window, Atom deleteWindow) {
  XStoreName(display, window, "Form1");
  XClassHint classHint{const_cast<char*>("xft_baseline"), const_cast<char*>("XftBaseline")};
  XSetClassHint(display, window, &classHint);
  XSizeHints sizeHints{};
  sizeHints.flags = USPosition | PPosition | PSize | PWinGravity;
  sizeHints.x = kLeft;
  sizeHints.y = kTop;
  sizeHints.width = kWidth;
  sizeHints.height = kHeight;
  sizeHints.win_gravity = StaticGravity;
  XSetWMNormalHints(display, window, &sizeHints);
  XWMHints wmHints{};
  wmHints.flags = InputHint | StateHint;
  wmHints.input = True;
  wmHints.initial_state = NormalState;
  XSetWMHints(display, window, &wmHints);
  XSetWMProtocols(display, window, &deleteWindow, 1);
}

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "xft_baseline: cannot open display\n");
    return 1;
  }
  int screen = DefaultScreen(display);
  Visual* visual = DefaultVisual(display, screen);
  Colormap colormap = DefaultColormap(display, screen);
  XftFont* font = XftFontOpenName(display, screen, "sans-serif:pixelsize=12");
  if (!font) {
    std::fprintf(stderr, "xft_baseline: no font\n");
    return 1;
  }

  XSetWindowAttributes attributes{};
  attributes.background_pixmap = None;
  attributes.event_mask =
      ExposureMask | StructureNotifyMask | KeyPressMask | ButtonPressMask | FocusChangeMask;
  Window window =
      XCreateWindow(display, RootWindow(display, screen), kLeft, kTop, kWidth, kHeight, 0, CopyFromParent,
                    InputOutput, CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
  Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  SetWindowProperties(display, window, deleteWindow);

  // Drawn off screen and copied in one request, as a double-buffered program would.
  const unsigned depth = static_cast<unsigned>(DefaultDepth(display, screen));
  Pixmap pixmap = XCreatePixmap(display, window, kWidth, kHeight, depth);
  XftDraw* draw = XftDrawCreate(display, pixmap, visual, colormap);
  GC gc = XCreateGC(display, window, 0, nullptr);

  XMapWindow(display, window);
  XSetInputFocus(display, window, RevertToParent, CurrentTime);

  bool drawn = false;
  Rows rows;
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == ButtonPress && event.xbutton.button == Button1 && drawn) {
      Click(display, draw, font, pixmap, window, gc, rows, event.xbutton.y);
    } else if (event.type == Expose && event.xexpose.count == 0) {
      if (!drawn) DrawFrame(display, draw, font, rows);
      drawn = true;
      XCopyArea(display, pixmap, window, gc, 0, 0, kWidth, kHeight, 0, 0);
      XFlush(display);
    } else if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) {
      break;
    }
  }
  XftDrawDestroy(draw);
  XFreePixmap(display, pixmap);
  XFreeGC(display, gc);
  XftFontClose(display, font);
  XCloseDisplay(display);
  return 0;
}
