#pragma once

struct Works;

// Loads the picture named by works.imageName ("<name>.png" in the working folder) into the
// background of the station's framebuffer. A picture that cannot be used is logged and leaves
// the background as it was.
void getPng(Works& works);
