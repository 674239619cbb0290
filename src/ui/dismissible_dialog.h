#pragma once

class QDialog;

namespace tavimo::ui {

// Shows `dialog` over its parent's window the way a mobile dialog stands
// over its page: the window beneath is dimmed and out of use, and a press
// beside the dialog rejects it (as Cancel or Escape would). The dialog is
// shown without modality, since Qt drops the presses on the windows a modal
// dialog blocks and the dialog would never hear of them.
void showDismissible(QDialog *dialog);

} // namespace tavimo::ui
