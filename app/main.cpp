#include <cstdio>

int main() {
  std::puts("tovel-quodle");
  return 0;
}
