// The sanitizer configuration's shared library of the client's packages: its
// code is the packages' archives, linked in whole (cmake/ZelSharedPackages.cmake).
