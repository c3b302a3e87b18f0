// What the figures were taken on.
#pragma once

unsigned LogicalProcessors();
bool UnderWine();
void PrintMachine();
