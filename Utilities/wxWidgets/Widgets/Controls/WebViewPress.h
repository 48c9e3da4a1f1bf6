#pragma once

class wxWindow;

// On GTK, WebKit's view takes a mouse press in a GDK window of its own, which the toolkit does
// not count as the web view's: the wxEVT_LEFT_DOWN handlers bound on the web view never run.
// After this call a left-button press on `webView` (a wxWebView) is also handed to those
// handlers as a wxEVT_LEFT_DOWN whose object is `webView`; as with the toolkit's own controls,
// the page receives the press unless a handler takes it (does not skip it).
// Calling it again for the same view changes nothing. GUI thread only.
void ForwardWebViewPresses(wxWindow* webView);
