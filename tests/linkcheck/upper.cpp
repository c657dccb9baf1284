// upper.cpp - the planted upper layer.
int lowerAnswer();

int upperAnswer()
{
    return 41;
}

int upperTotal()
{
    return lowerAnswer();
}
