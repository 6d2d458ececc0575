// The WebView2 SDK includes "EventToken.h"; mingw-w64 has the same header as eventtoken.h.
#include <eventtoken.h>
