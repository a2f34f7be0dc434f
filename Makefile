# Entry points: make run, make test, make test-sanitize, make test-tsan, make bench, make fuzz, make package.
# Each installs the Debian packages of its purpose (scripts/install-deps.sh) before it builds: make run
# only what building and running need, without the test suite and the benchmarks; make bench adds
# the benchmarks; make test (and make build) builds both, so that it also catches benchmark code
# that no longer compiles.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
PURPOSE = test
run: PURPOSE = run
bench: PURPOSE = bench
fuzz: PURPOSE = fuzz
package: PURPOSE = package
WITH_TESTS = $(if $(filter test,$(PURPOSE)),ON,OFF)
WITH_BENCH = $(if $(filter run,$(PURPOSE)),OFF,ON)
# Further ctest options, e.g. CTEST_FLAGS='-R Scan'.
CTEST_FLAGS ?=

.PHONY: deps build run test build-sanitize test-sanitize build-tsan test-tsan bench fuzz package clean

deps:
	@bash scripts/install-deps.sh $(PURPOSE)

build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DPIKRA_TESTS=$(WITH_TESTS) -DPIKRA_BENCH=$(WITH_BENCH) $(CMAKE_FLAGS)
	cmake --build build -j $(JOBS)

run: build
	bash scripts/run.sh

test: build
	cd build && ctest --output-on-failure -j $(JOBS) $(CTEST_FLAGS)

build-sanitize: deps
	cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPIKRA_SANITIZE=ON \
		-DPIKRA_TESTS=ON -DPIKRA_BENCH=ON $(CMAKE_FLAGS)
	cmake --build build-sanitize -j $(JOBS)

test-sanitize: build-sanitize
	cd build-sanitize && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure -j $(JOBS) $(CTEST_FLAGS)

# ThreadSanitizer over the tests of the layers that run work on several threads: the picture
# algorithms, the readers, the engine (task runner, background sizes, batch) and the command line.
TSAN_TESTS = test_picture test_formats test_engine test_cli
build-tsan: deps
	cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIKRA_TSAN=ON \
		-DPIKRA_TESTS=ON -DPIKRA_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build build-tsan -j $(JOBS) --target $(TSAN_TESTS)

test-tsan: build-tsan
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
		ctest --output-on-failure -j $(JOBS) -L '^($(subst $(eval) ,|,$(TSAN_TESTS)))$$'

bench: build
	build/bin/pikra-bench

fuzz: deps
	bash scripts/fuzz.sh

# The Debian package build-package/pikra_<version>_<arch>.deb: a build for /usr with Debian's
# hardening flags, packed by CPack, then checked by lintian (which fails it on any error). Its
# Maintainer field is MAINTAINER ("Name <address>"), else the maker's mail (PIKRA_MAKER_MAIL).
package: deps
	DEB_BUILD_MAINT_OPTIONS=hardening=+all; export DEB_BUILD_MAINT_OPTIONS; \
	cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
		-DPIKRA_TESTS=OFF -DPIKRA_BENCH=OFF \
		-DCMAKE_C_FLAGS="$$(dpkg-buildflags --get CFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
		-DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
		-DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
		-DCMAKE_SHARED_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
		-DCMAKE_MODULE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
		$(if $(MAINTAINER),"-DPIKRA_PACKAGE_MAINTAINER=$(MAINTAINER)") $(CMAKE_FLAGS)
	@grep -q 'CPACK_DEBIAN_PACKAGE_MAINTAINER "[^"]' build-package/CPackConfig.cmake || { \
	  echo "make package: the package needs a maintainer: make package MAINTAINER='Name <address>'" >&2; exit 1; }
	cmake --build build-package -j $(JOBS)
	cd build-package && cpack
	lintian --fail-on error --info build-package/pikra_*.deb

clean:
	rm -rf build build-sanitize build-tsan build-fuzz build-package
