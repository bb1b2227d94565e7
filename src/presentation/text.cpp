#include "presentation/text.h"

TextFont textFont("gfx/Arialbd.ttf");

TextFont::TextFont(const char*) {}
TextFont::~TextFont() {}
void TextFont::faceSize(unsigned, unsigned) {}
void TextFont::bbox(const std::string&, float& llx, float& urx) { llx = urx = 0; }
void TextFont::render(const std::string&) {}
float TextFont::lineHeight() { return 0; }
void drawText(TextFont&, float, float, const std::string&, bool, bool) {}
