#include <GL/gl.h>

#include "menus/menu.h"
#include "presentation/text.h"

void Menu::draw() {
    const float n = static_cast<float>(items.size());
    const float h = textFont.lineHeight();
    glColor3f(1.0f, 1.0f, 1.0f);
    // Title, an empty row and the items, as one block centred on the middle of the view.
    float y = h * (n + 2) * 0.5f + 300.0f - h;
    drawText(textFont, 400.0f, y, title, true, true);
    y -= 2 * h;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (static_cast<int>(i) == selected) {
            glColor3f(0.5f, 1.0f, 1.0f);
        } else {
            glColor3f(1.0f, 1.0f, 1.0f);
        }
        drawText(textFont, 400.0f, y, items[i].label, true, true);
        y -= h;
    }
}
