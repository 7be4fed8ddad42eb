/*
 * Maps a port's UI state and an operator action to the next UI state and the signal to send to the
 * device. It does this with a linear scan over a fixed table. A pair with no row, such as a start
 * while producing or any action in an unlisted state, gives no transition. Eject has a row in
 * every listed state, and each one leads to UI_EJECTING with UI_SIG_EJECT.
 */
#include "shell/UiStateTable.h"

#include "schema/event/UiSignalType.h"
#include "usb/station/PortStates.h"

namespace Tessor::shell {

using namespace schema;
using enum usb::UiState;
using enum usb::UserAction;

namespace {

// One state and action pair with its transition; if a pair appeared twice, only its first row
// would ever match.
struct Row {
    int state;
    int action;
    UiTransition transition;
};

// An eject waits for the device to leave; the port record tells whether a
// run goes on first.
const Row TABLE[] = {
    {UI_READY, ACTION_CLICK, {UI_PRODUCING, UI_SIG_START}},
    {UI_READY, ACTION_START, {UI_PRODUCING, UI_SIG_START}},
    {UI_READY, ACTION_EJECT, {UI_EJECTING, UI_SIG_EJECT}},
    {UI_PRODUCING, ACTION_CLICK, {UI_STOPPED, UI_SIG_CANCEL}},
    {UI_PRODUCING, ACTION_STOP, {UI_STOPPED, UI_SIG_CANCEL}},
    {UI_PRODUCING, ACTION_EJECT, {UI_EJECTING, UI_SIG_EJECT}},
    {UI_STOPPED, ACTION_CLICK, {UI_EJECTING, UI_SIG_EJECT}},
    {UI_STOPPED, ACTION_START, {UI_PRODUCING, UI_SIG_START}},
    {UI_STOPPED, ACTION_EJECT, {UI_EJECTING, UI_SIG_EJECT}},
    {UI_EJECTING, ACTION_CLICK, {UI_EJECTING, UI_SIG_EJECT}},
    {UI_EJECTING, ACTION_EJECT, {UI_EJECTING, UI_SIG_EJECT}},
    {UI_FAILED, ACTION_CLICK, {UI_EJECTING, UI_SIG_EJECT}},
    {UI_FAILED, ACTION_START, {UI_PRODUCING, UI_SIG_START}},
    {UI_FAILED, ACTION_EJECT, {UI_EJECTING, UI_SIG_EJECT}},
    {UI_BUILT, ACTION_CLICK, {UI_EJECTING, UI_SIG_EJECT}},
    {UI_BUILT, ACTION_START, {UI_PRODUCING, UI_SIG_START}},
    {UI_BUILT, ACTION_EJECT, {UI_EJECTING, UI_SIG_EJECT}},
};

}  // namespace

std::optional<UiTransition> uiTransition(int state, int action)
{
    // The first matching row wins. For example, UI_PRODUCING with ACTION_CLICK gives UI_STOPPED
    // and UI_SIG_CANCEL, while UI_EJECTING with ACTION_START finds no row and gives nullopt.
    for (const Row& row : TABLE) {
        if (row.state == state && row.action == action) {
            return row.transition;
        }
    }
    return std::nullopt;
}

}  // namespace Tessor::shell
