/*
 * Turns the bits of the modem lines into a row of text and shows it in a message window until a
 * key is pressed.
 */
#include "ui/modem_lines_window.h"

#include "platform/serial/serial_service.h"
#include "state/screen_model.h"
#include "ui/popup_window.h"

std::string modemLinesText(uint16_t lines) {
    static constexpr struct {
        uint16_t bit;
        const char* name;
    } shown[] = {
        {serialModemCts, "CTS"}, {serialModemDsr, "DSR"}, {serialModemDcd, "DCD"},
        {serialModemRi, "RI"},   {serialModemDtr, "DTR"}, {serialModemRts, "RTS"},
    };
    std::string text;
    // With only CTS and DTR set this gives "CTS on  DSR off  DCD off  RI off  |  DTR on  RTS off".
    // The bar relies on DTR being the first output in the table.
    for (const auto& line : shown) {
        // The inputs first, then what this end drives.
        text += text.empty() ? "" : line.bit == serialModemDtr ? "  |  " : "  ";
        text += std::string(line.name) + ((lines & line.bit) != 0 ? " on" : " off");
    }
    return text;
}

void showModemLinesWindow(uint16_t lines) {
    leaveDataScreen();
    PopupWindow popup;
    openMessageWindow(popup, modemLinesText(lines).c_str());
    popup.drawTitle("Modem Lines");
    popup.drawFooter("Press any key to continue");
    readAnswerKey();
    popup.close();
    returnToDataScreen();
}
