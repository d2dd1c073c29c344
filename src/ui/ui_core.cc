// Keeps the headless kit library non-empty while its controls are being written.
