# Wraps CMake. `make demo` and `make test` each do the whole set-up first.
BUILD ?= build
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
JOBS ?= 2

.PHONY: all setup configure build demo test bench package format clean

all: build

setup:
	bash scripts/setup.sh

configure: setup
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

# Starts tessaly on the demo show (made at build time in $(BUILD)/demo).
demo: build
	$(BUILD)/app/tessaly $(BUILD)/demo/demo.cue

# Every unit and end-to-end test.
test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300 -j$(JOBS)

# The Debian package, $(BUILD)/package/tessaly_VERSION_ARCH.deb, from what
# the build made (CPack over the install rules; nothing is built twice).
package: build
	cmake --build $(BUILD) --target package

# Benchmarks print "name: value unit" lines.
bench: build
	bash scripts/run-benchmarks.sh $(BUILD)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
