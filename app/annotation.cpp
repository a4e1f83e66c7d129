/*
 * Treats one string as a queue with CR between its entries: a call cuts off the first entry,
 * frames it, and hands the same bytes to the screen and then to the log.
 */
#include "app/annotation.h"

#include "app/data_log.h"
#include "platform/terminal/console.h"
#include "state/terminal_state.h"

namespace {

constexpr int annotationColour = 15; // white, the one colour that is not a scheme role

} // namespace

void drawAnnotation() {
    String& queue = terminal.annotationText;
    if (queue.length() == 0) {
        return;
    }
    // The last entry has no CR after it, so the whole string is taken.
    const String text = queue.contains('\r') ? queue.before('\r') : queue;
    queue = queue.after('\r');
    const String framed = String("{") + text + "}\r\n";

    Console& screen = console();
    const uint8_t attribute = screen.attribute();
    screen.textColor(annotationColour);
    screen.putText(framed.text());
    screen.textAttr(attribute);
    if (terminal.loggingActive) {
        writeAnnotationToLog(framed.text(), static_cast<size_t>(framed.length()));
    }
}
