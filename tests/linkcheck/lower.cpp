// lower.cpp - a planted lower layer that calls the layer above it through a
// declaration of its own.
int upperAnswer();

int lowerAnswer()
{
    return upperAnswer() + 1;
}
