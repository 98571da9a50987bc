#pragma once
// Qt's offscreen platform says of three things it cannot do that it does not
// do them: "This plugin does not support propagateSizeHints()" (a window
// shown or resized), "This plugin does not support grabbing the mouse"
// (a popup or a pressed title) and "This plugin does not support raise()"
// (a tool-tip window such as the export notice). None is a fault of the run,
// and in a headless run they would bury the host's own messages.
// DropOffscreenNotices installs a Qt message handler that drops exactly these
// warnings and hands every other message to the handler that was there before.

void DropOffscreenNotices();
