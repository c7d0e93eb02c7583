// Runs the browser tests under node's test runner, or reports them skipped
// (exit 77) when playwright-core (scripts/setup.sh installs it) or Chromium
// is missing on this machine.
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
if (!existsSync(path.join(here, 'node_modules', 'playwright-core'))) {
    console.log('skipped: run "npm ci" in ' + here + ' (scripts/setup.sh does)');
    process.exit(77);
}
if (!existsSync(chromium)) {
    console.log('skipped: no Chromium at ' + chromium);
    process.exit(77);
}
const files = process.argv.slice(2);
const run = spawnSync(process.execPath, ['--test', '--test-reporter=spec', ...files],
                      { cwd: here, stdio: 'inherit' });
process.exit(run.status ?? 1);
