// main.cpp - the program each folder library is linked into, whole, with
// only the libraries below it: a call to a folder above or beside it (through
// a local declaration, which the include check cannot see) leaves a symbol
// undefined and the link fails.
int main()
{
    return 0;
}
