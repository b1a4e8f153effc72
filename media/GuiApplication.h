#pragma once

// Text measuring and drawing need a Qt GUI application object. The GUI makes
// its own; a headless run (and every test) gets one on Qt's "offscreen"
// platform from here. Call it once on the main thread at start-up, before any
// recording thread draws captions; later calls do nothing, and a call from
// another thread never makes one. Returns false while there is no GUI
// application, so no text can be drawn.
bool EnsureGuiApplication();
