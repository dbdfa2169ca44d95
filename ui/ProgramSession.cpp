#include "ui/ProgramSession.h"

#include <QMetaMethod>

#include <utility>

namespace cylgen {

TProgramSession::TProgramSession(std::function<std::string()> readBox, QObject* parent)
    : QObject(parent), readBox_(std::move(readBox))
{
}

const std::string& TProgramSession::Text() const
{
    if (textInBox_) {
        text_ = readBox_();
        textInBox_ = false;
    }
    return text_;
}

bool TProgramSession::Followed() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&TProgramSession::Changed));
}

void TProgramSession::Generated(std::string text, TGCodeInputs inputs, std::string error, TMachineSetup setup)
{
    inputs_ = std::move(inputs);
    setup_ = std::move(setup);
    generationError_ = std::move(error);
    if (!Followed()) {
        // The box holds the same text; no second copy of a long program is kept for nobody.
        std::string().swap(text_);
        textInBox_ = true;
        return;
    }
    text_ = std::move(text);
    textInBox_ = false;
    emit Changed(text_, inputs_, separator_, generationError_);
}

void TProgramSession::Edited()
{
    // The text held is out of date; it is given back now, and the box is read only when asked.
    std::string().swap(text_);
    textInBox_ = true;
    if (Followed())
        emit Changed(Text(), inputs_, separator_, generationError_);
}

}  // namespace cylgen
