#pragma once

#include <QCoroTask>

namespace tavimo::db {

// A damaged copy, or one that failed a write only it took part in: the
// connection that met it may answer nothing more, so it is closed, and the
// reopening sets the copy aside and makes it anew from the store.
// `generationBefore` names the store it belonged to; one replaced since is
// left alone.
QCoro::Task<void> remakeHistoryCopy(int generationBefore);

} // namespace tavimo::db
