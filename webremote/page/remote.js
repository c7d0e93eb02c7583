// The remote page: a WebSocket client straight to tessaly (port 62002).
// Buttons and cue-list taps become text commands; tessaly answers with the
// cue list ("count|desc|desc...", each description URL-encoded) and
// "next<row>" when a cue is made ready, and tells a page both when it
// connects. While the page is not connected its buttons are grey, a banner
// says so, and a press is refused on the spot rather than sent later.
'use strict';

(function () {
    const WS_PORT = 62002;
    const CONNECT_DELAY_MS = 500;    // first connection after the page loads
    const LOAD_DELAY_MS = 250;       // "load" after each connection
    const PING_INTERVAL_MS = 30000;  // keeps the connection in use
    const REFUSED_SHOW_MS = 4000;    // how long the banner tells of a refused press
    const RETRY_MIN_MS = 2000;       // while tessaly cannot be reached
    const RETRY_MAX_MS = 10000;
    const LOG_LINES = 200;
    const MAX_ROWS = 10000;

    const grid = document.querySelector('#Grid1 tbody');
    const memo = document.getElementById('memo1');
    const statusLine = document.getElementById('status');
    const banner = document.getElementById('banner');
    const buttons = [...document.querySelectorAll('#buttonRegion button')];

    let ws = null;
    let activeRow = -1;
    let retryTimer = null;
    let retryDelay = RETRY_MIN_MS;
    let loadTimer = null;
    let refusedTimer = null;
    let offlineText = 'Not connected to tessaly';

    // Log box: the newest line on top.
    function log(text) {
        const line = document.createElement('div');
        line.textContent = text;
        memo.prepend(line);
        while (memo.childElementCount > LOG_LINES)
            memo.lastElementChild.remove();
    }

    // The status line under the buttons; the banner says it shorter.
    function setStatus(text, offline, bannerText) {
        statusLine.textContent = text;
        statusLine.classList.toggle('offline', offline);
        setOnline(!offline, bannerText || text);
    }

    // Connected: the buttons as they are. Not connected: grey buttons and
    // the banner across the top, which cannot be missed.
    function setOnline(online, text) {
        document.body.classList.toggle('offline', !online);
        for (const b of buttons)
            b.setAttribute('aria-disabled', online ? 'false' : 'true');
        if (!online)
            offlineText = text;
        if (refusedTimer === null)
            showBanner(online ? '' : offlineText);
    }

    function showBanner(text) {
        banner.textContent = text;
        banner.hidden = text === '';
    }

    // A press while not connected: refused here, said so in the banner and
    // the log, and the connection is tried again at once.
    function refuse(caption, command) {
        log('Not sent: ' + command);
        clearTimeout(refusedTimer);
        showBanner(caption + ' was not sent \u2013 not connected to tessaly');
        banner.classList.add('refused');
        refusedTimer = setTimeout(function () {
            refusedTimer = null;
            banner.classList.remove('refused');
            showBanner(isOpen() ? '' : offlineText);
        }, REFUSED_SHOW_MS);
        retryDelay = RETRY_MIN_MS;
        open();
    }

    // tessaly runs on the computer that served this page. The page carries
    // that computer's IPv4 address; when the browser reached the page by
    // another name (127.0.0.1, a host name), that name is the one it can reach.
    function wsHost() {
        const served = document.body.dataset.computerAddress || '';
        const reached = location.hostname;
        if (!reached || reached === served)
            return served;
        return reached;
    }

    function wsUrl() {
        return 'ws://' + wsHost() + ':' + WS_PORT + '/';
    }

    function isOpen() {
        return ws !== null && ws.readyState === WebSocket.OPEN;
    }

    function isConnecting() {
        return ws !== null && ws.readyState === WebSocket.CONNECTING;
    }

    function cancelRetry() {
        if (retryTimer !== null) {
            clearTimeout(retryTimer);
            retryTimer = null;
        }
    }

    function scheduleRetry() {
        if (retryTimer !== null)
            return;
        const delay = retryDelay;
        retryDelay = Math.min(retryDelay * 2, RETRY_MAX_MS);
        setStatus('tessaly is not reachable at ' + wsHost() + ':' + WS_PORT +
                  ' \u2013 retrying in ' + Math.round(delay / 1000) + ' s', true,
                  'Not connected to tessaly \u2013 retrying in ' + Math.round(delay / 1000) + ' s');
        retryTimer = setTimeout(function () {
            retryTimer = null;
            open();
        }, delay);
    }

    function open() {
        if (isOpen() || isConnecting())
            return;
        cancelRetry();
        let sock;
        try {
            sock = new WebSocket(wsUrl());
        } catch (e) {
            log('Error: ' + e.message);
            scheduleRetry();
            return;
        }
        ws = sock;
        let opened = false;
        sock.onopen = function () {
            if (ws !== sock)
                return;
            opened = true;
            retryDelay = RETRY_MIN_MS;
            log('Connected');
            // What was highlighted may be stale (tessaly may have restarted):
            // tessaly's "next" says which cue Play will play.
            setActiveRow(-1);
            setStatus('Connected to tessaly at ' + wsHost(), false);
            clearTimeout(loadTimer);
            loadTimer = setTimeout(function () {
                if (ws === sock && isOpen())
                    sock.send('load');
            }, LOAD_DELAY_MS);
        };
        sock.onmessage = function (ev) {
            if (ws === sock && typeof ev.data === 'string')
                parsemsg(ev.data);
        };
        sock.onerror = function () {
            if (ws !== sock)
                return;
            log('Error: ' + (opened ? 'connection to ' : 'cannot reach ') + wsUrl());
        };
        sock.onclose = function () {
            if (ws !== sock)
                return;
            ws = null;
            if (opened)
                log('Disconnected');
            setActiveRow(-1);
            setStatus('Not connected to tessaly', true);
            scheduleRetry();
        };
    }

    // Sends one command; false when the page is not connected (the caller
    // refuses the press).
    function sendMsg(text) {
        if (!isOpen())
            return false;
        ws.send(text);
        return true;
    }

    function rowElement(row) {
        return grid.querySelector('tr[data-row="' + row + '"]');
    }

    function setActiveRow(row) {
        for (const tr of grid.querySelectorAll('tr.active'))
            tr.classList.remove('active');
        activeRow = row;
        const tr = rowElement(row);
        if (tr) {
            tr.classList.add('active');
            tr.scrollIntoView({ block: 'nearest' });
        }
    }

    // A description as tessaly sends it: URL-encoded ("+" a blank, "%XX"
    // the bytes of UTF-8). Sequences that are not valid stay as they came.
    function decodeDescription(text) {
        const spaced = text.replace(/\+/g, ' ');
        return spaced.replace(/(?:%[0-9A-Fa-f]{2})+/g, function (run) {
            const bytes = [];
            for (let i = 0; i < run.length; i += 3)
                bytes.push(parseInt(run.substr(i + 1, 2), 16));
            let out = '';
            let i = 0;
            while (i < bytes.length) {
                const b = bytes[i];
                const n = b < 0x80 ? 1 : (b >> 5) === 6 ? 2 : (b >> 4) === 14 ? 3
                    : (b >> 3) === 30 ? 4 : 0;
                let valid = n > 0 && i + n <= bytes.length;
                for (let k = 1; valid && k < n; k++)
                    valid = (bytes[i + k] & 0xc0) === 0x80;
                if (valid) {
                    try {
                        out += utf8.decode(new Uint8Array(bytes.slice(i, i + n)));
                        i += n;
                        continue;
                    } catch (e) {
                        // an overlong form or a surrogate: kept as it came
                    }
                }
                out += run.substr(i * 3, 3);
                i += 1;
            }
            return out;
        });
    }
    const utf8 = new TextDecoder('utf-8', { fatal: true });

    function makeRow(row, line, text, filler) {
        const tr = document.createElement('tr');
        tr.dataset.row = String(row);
        if (filler)
            tr.className = 'filler';
        const num = document.createElement('td');
        num.textContent = line;
        const desc = document.createElement('td');
        desc.textContent = decodeDescription(text); // as text, never as markup
        tr.append(num, desc);
        return tr;
    }

    // The cue list: the count, then one item per cue; a missing item stops
    // the filling. No row is highlighted until tessaly's "next" comes.
    function fillGrid(count, items) {
        log('Loading ' + count);
        const rows = Math.min(count, MAX_ROWS);
        const fragment = document.createDocumentFragment();
        let filling = true;
        for (let i = 0; i < rows; i++) {
            if (filling && i + 1 >= items.length) {
                log('Error with cue ' + i);
                filling = false;
            }
            fragment.append(filling ? makeRow(i, String(i + 1), items[i + 1], false)
                                    : makeRow(i, '', '', false));
        }
        // The grid has one row more than the list; it stands for no cue.
        fragment.append(makeRow(rows, '', '', true));
        grid.replaceChildren(fragment);
        activeRow = -1;
    }

    function parsemsg(msg) {
        const items = msg.split('|');
        const head = items[0];
        if (/^[0-9]+$/.test(head)) {
            fillGrid(parseInt(head, 10), items);
        } else if (msg.startsWith('next')) {
            const rest = msg.slice(4);
            if (!/^[0-9]+$/.test(rest))
                return;
            const row = parseInt(rest, 10);
            setActiveRow(row);
            log('Next ' + row);
        }
        // Anything else (a "pong", say) needs nothing.
    }

    grid.addEventListener('click', function (ev) {
        const tr = ev.target.closest('tr');
        if (!tr || !grid.contains(tr) || tr.classList.contains('filler'))
            return;
        const row = parseInt(tr.dataset.row, 10);
        const command = 'goto ' + (row + 1);
        if (!sendMsg(command)) {
            refuse('Line ' + (row + 1), command);
            return;
        }
        setActiveRow(row);
        log('Goto ' + (row + 1));
    });

    for (const button of buttons) {
        button.addEventListener('click', function () {
            if (!sendMsg(button.dataset.command))
                refuse(button.getAttribute('aria-label') || button.textContent,
                       button.dataset.command);
        });
    }

    // A phone that slept may hold a dead connection: check on waking.
    document.addEventListener('visibilitychange', function () {
        if (document.visibilityState === 'visible' && !isOpen() && !isConnecting()) {
            retryDelay = RETRY_MIN_MS;
            open();
        }
    });

    setOnline(false, 'Not connected to tessaly yet \u2013 connecting\u2026');
    setTimeout(function () {
        log(wsHost());
        open();
    }, CONNECT_DELAY_MS);
    // Keeps the connection in use; a dropped one is tried again.
    setInterval(function () {
        if (!sendMsg('ping') && retryTimer === null)
            open();
    }, PING_INTERVAL_MS);

})();
