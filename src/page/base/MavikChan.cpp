/*
 * Creates the progress control and deletes it unless its parent already did.
 */
#include "page/base/MavikChan.h"

namespace Tessor::page {

MavikChan::MavikChan() : progress(new UProgressInfoCtrl()) {}

MavikChan::~MavikChan() { delete progress.data(); }

}  // namespace Tessor::page
